// Placeholder so the bench library is never empty while the bench grows.
