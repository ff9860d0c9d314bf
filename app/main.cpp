#include <cstdio>
int main() { std::printf("%s %s\n", SONDRELL_PRODUCT_NAME, SONDRELL_VERSION); return 0; }
