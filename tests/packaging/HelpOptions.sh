# Sourced by the tests that check a text against the options `--help` shows.

# The options that `vornalis-batch --help` names ("-q", "--quiet", "--binding"),
# one per line, each once.
help_options() {
    "$1" --help | grep -oE -- '(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z-]*' | sed -E 's/^[^-]+//' | sort -u
}
