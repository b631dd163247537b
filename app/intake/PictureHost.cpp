/*
 * Uploads a successful result, then words whatever failure its status finally holds.
 */
#include "app/intake/PictureHost.h"

std::string TPictureHost::TakeResult(TIntakeResult &Result, TPictureOrigin Origin)
{
    if (Result.Status == isOk && !ShowPicture(Result))
        Result.Status = isUnreadable;
    return PictureProblem(Result, Origin);
}
