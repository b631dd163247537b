#include "app/Main.h"
#include "platform/Application.h"
#include "platform/Exception.h"

int main()
{
    try {
        Application->Initialize();
        Application->SetTitle("Texture Tessellon");
        Application->CreateForm(Main);
        Application->Run();
    } catch (const Exception &E) {
        Application->ShowException(&E);
    }
    // The forms and the toolkit go before static destruction begins.
    Application->Shutdown();
    Main = nullptr;
    return 0;
}
