// The one source of the object libraries that precompile the headers the test executables share
// (tests/CMakeLists.txt): the precompiled header is their product; this unit adds nothing.
