/*
 * Writes the line and its newline in one insertion, then flushes.
 */
#include "app/Console.h"

#include <iostream>
#include <string>

namespace app {

void printLine(std::string_view line)
{
    std::string whole(line);
    whole += '\n';
    std::cout << whole << std::flush;
}

} // namespace app
