#include <cstdio>

int main()
{
    std::fputs("usage: veltrano-cli SCULPT.obj UV.obj OUT.obj\n", stderr);
    return 2;
}
