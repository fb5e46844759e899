#pragma once
// The program's start-up and shutdown around its event loop. The program itself, the tests and
// the benchmark all go through this one sequence, so each of them builds the window the same
// way.

#include "forms.h"

// Needs a QApplication. Construction runs the units' initialisation, names the application,
// initialises the application object and creates the main form from its layout. Destruction
// finalises the units, then destroys the form with its components.
class Program {
public:
    Program();
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Shows the main form and runs the event loop until the application is terminated.
    int Run();

private:
    TApplication app_;
};
