// Returns the constant 1, giving the high layer's object a defined function.
int wzHigh() { return 1; }
