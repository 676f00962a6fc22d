// Host state shared by start-up and the main loop.
