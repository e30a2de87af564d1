#include <iostream>

int main() {
    std::cout << "vornalis-batch\n";
    return 0;
}
