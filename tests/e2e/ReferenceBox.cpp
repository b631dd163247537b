// Shows one message box the way the program shows its own: the platform's
// simple message box, captioned "Texture Tessellon", with the text given as
// the first argument. The end-to-end test compares the program's box with
// this one pixel for pixel to read what the program's box says.
#include "toolkit/Application.h"
#include "toolkit/MessageBox.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    Application->Initialize();
    Application->SetTitle("Texture Tessellon");
    ShowMessage(argv[1]);
    Application->Shutdown();
    return 0;
}
