#include "app/Main.h"
#include "platform/Application.h"
#include "platform/Exception.h"

// tessellon [FILE]: FILE, a picture, shows at start and is followed.
int main(int argc, char **argv)
{
    try {
        Application->Initialize();
        Application->SetTitle("Texture Tessellon");
        Application->CreateForm(Main);
        if (argc > 1)
            Main->OpenFile(argv[1]);
        Application->Run();
    } catch (const Exception &E) {
        Application->ShowException(&E);
    }
    // The forms and the toolkit go before static destruction begins.
    Application->Shutdown();
    Main = nullptr;
    return 0;
}
