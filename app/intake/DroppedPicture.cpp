// Dropped picture data: the bytes are already here, so the fetch only hands them on.
#include "app/intake/DroppedPicture.h"

#include <memory>

void LoadDroppedPicture(CPictureFeed &Feed, std::vector<uint8_t> Bytes)
{
    TPictureRequest request;
    request.Origin = poFile;
    request.Verb = "loading";
    request.Fetch = [bytes = std::make_shared<std::vector<uint8_t>>(std::move(Bytes))](const std::atomic<bool> &) {
        TIntakeSource source;
        source.Bytes = std::move(*bytes);
        return source;
    };
    Feed.Request(std::move(request));
}
