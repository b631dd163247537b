// Choosing a picture file in a modal dialog filtered to the types the toolkit decodes, and telling
// a picture file from its first bytes.
#pragma once

#include <string>

// Shows the toolkit's file chooser, modal, titled "Open Picture" and
// filtered to the picture types the toolkit can decode (PNG, BMP, JPEG, GIF,
// and TGA, TIFF, WebP where their plug-ins are installed), with a second
// filter for every file. Starts in Folder when it is given. True and the
// chosen file's path when the user picks one; false, with Path untouched,
// when the user cancels or no application object is running.
bool ShowOpenPictureDialog(const std::string &Folder, std::string &Path);

// The name patterns of the picture filter, e.g. "*.bmp *.gif *.jpeg ...".
std::string PictureFilePatterns();

// Whether the toolkit can decode the file, judged from its first bytes
// (and from its name where the contents do not tell, as for TGA).
bool IsPictureFile(const std::string &Path);
