// The source of a target that only makes the libraries' precompiled header.
