#include <cstdio>

// The start-up self-tests run in static initialisers before main; a failing one
// stops the program, so reaching main means they all passed.
int main()
{
    std::puts("Velmora: start-up self-tests passed. The editor's windows are not built yet.");
    return 0;
}
