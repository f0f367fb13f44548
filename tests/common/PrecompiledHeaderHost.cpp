// Builds the precompiled header that every test program takes; a program
// of its own so that each test program can be built without the others.
int main()
{
    return 0;
}
