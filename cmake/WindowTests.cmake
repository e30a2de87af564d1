# Window tests (filled in with the window).
