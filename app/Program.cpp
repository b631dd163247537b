// The tessellon program's entry: answers the command-line modes that need no window, otherwise
// opens the window, optionally showing a file and following the clipboard from the start.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/CommandLine.h"
#include "app/cli/Console.h"
#include "app/window/Main.h"
#include "toolkit/Application.h"
#include "toolkit/Exception.h"

// tessellon [OPTIONS] [FILE]: the reports and answers that need no window
// end here; otherwise FILE, a picture, shows at start and is followed.
int main(int argc, char **argv)
{
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (const std::optional<int> status = RunWithoutWindow(line, std::cout, std::cerr))
        return *status;

    try {
        Application->Initialize();
        Application->SetTitle("Texture Tessellon");
        Application->CreateForm(Main);
        if (line.FollowClipboard)
            Main->GetFollower().SetEnabled(true);
        if (!line.File.empty())
            Main->OpenFile(line.File);
        Application->Run();
    } catch (const Exception &E) {
        Application->ShowException(&E);
    }
    // The forms and the toolkit go before static destruction begins.
    Application->Shutdown();
    Main = nullptr;
    return 0;
}
