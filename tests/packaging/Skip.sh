#!/bin/bash
# Stands in for a test whose tool is missing: says so, and tells CTest to skip.
echo "SKIPPED: $1"
exit 77
