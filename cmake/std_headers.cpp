// The one file of the target whose precompiled header of the standard
// library the libraries of a check build reuse (ORB_PRECOMPILE_STD).
