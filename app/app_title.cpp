// Placeholder so the program library is never empty while the shell grows.
