// Prints what getRunningExecutable says about this program: its path, or the failure's sentence.
#include "updater/Staging.h"

#include <iostream>

int main()
{
    try
    {
        std::cout << kestrovane::getRunningExecutable().getFullPathName() << std::flush;
    }
    catch (const kestrovane::Failure& failure)
    {
        std::cout << "failure: " << failure.message << std::flush;
    }
    return 0;
}
