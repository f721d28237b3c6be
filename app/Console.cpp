#include "app/Console.h"

#include <iostream>

namespace app {

void printLine(std::string_view line)
{
    std::cout << line << std::endl;
}

} // namespace app
