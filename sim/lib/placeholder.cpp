// The simulated unit library grows with the link layer.
