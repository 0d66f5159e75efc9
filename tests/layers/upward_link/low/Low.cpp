// Returns the constant 0, giving the low layer's object a defined function.
int wzLow() { return 0; }
