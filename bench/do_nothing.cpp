// The yardstick of start_bench: a C++ program that loads the C++ runtime and
// does nothing with it.
#include <iostream>

int main() {
    std::cout.flush();
    return 0;
}
