#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Console.h"
#include "app/Main.h"
#include "platform/Application.h"
#include "platform/Exception.h"

int main(int argc, char **argv)
{
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = RunWithoutWindow(line, std::cout, std::cerr))
        return *status;

    try {
        Application->Initialize();
        Application->SetTitle("Texture Tessellon");
        Application->CreateForm(Main);
        // line.File, the picture named on the command line, is for the file
        // loader to open here once the window can open files; until then
        // the user is told rather than left wondering.
        if (!line.File.empty())
            std::cerr << "tessellon: " << line.File << ": opening a file at start is not supported yet\n";
        Application->Run();
    } catch (const Exception &E) {
        Application->ShowException(&E);
    }
    // The forms and the toolkit go before static destruction begins.
    Application->Shutdown();
    Main = nullptr;
    return 0;
}
