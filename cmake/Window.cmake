# The main window program (filled in with the window).
