#include <cstdio>
int main() { std::puts("zoraz: usage: zoraz play|sim|validate|bench"); return 1; }
