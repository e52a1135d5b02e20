// A port library that loads but offers no Out32, as an incomplete or foreign
// inpout32 would: the program must refuse to start with it.
extern "C" __attribute__((visibility("default"))) short Inp32(short)
{
    return 0;
}
