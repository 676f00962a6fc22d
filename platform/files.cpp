// File utilities on UTF-8 paths.
