// Hosts look this up by name in the loaded module.
extern "C" const char* getVer_Q7() {
    return "TAV6.0." Q7_BUILD_ID;
}
