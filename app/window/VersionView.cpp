// The rules of the version views and their words in the title.
#include "app/window/VersionView.h"

#include "app/preview/PreviewCommands.h"

namespace {

std::string Size(uint32_t Width, uint32_t Height) { return std::to_string(Width) + " x " + std::to_string(Height); }

// Why the difference cannot be shown, or "" when it can.
std::string DifferenceRefusal(const TVersionSizes &Sizes)
{
    if (!Sizes.PreviousHeld)
        return "no previous version";
    if (Sizes.Width != Sizes.PreviousWidth || Sizes.Height != Sizes.PreviousHeight)
        return "no difference: the versions differ in size (" + Size(Sizes.Width, Sizes.Height) + " and " +
               Size(Sizes.PreviousWidth, Sizes.PreviousHeight) + ")";
    return std::string();
}

std::string Piece(const TPreviewState &State)
{
    if (State.ShowPrevious)
        return "previous";
    if (State.Difference)
        return "difference";
    return std::string();
}

} // namespace

std::string ToggleVersionView(TPreviewState &State, bool TPreviewState::*Setting, const TVersionSizes &Sizes)
{
    if (!(State.*Setting)) {
        const std::string refusal =
            Setting == &TPreviewState::Difference ? DifferenceRefusal(Sizes)
                                                  : (Sizes.PreviousHeld ? std::string() : "no previous version");
        // The view on before stays, and the title still ends in it.
        if (!refusal.empty())
            return Piece(State).empty() ? refusal : refusal + " - " + Piece(State);
    }
    State = ToggledVersionView(State, Setting);
    return Piece(State);
}

std::string VersionViewAfterNewVersion(TPreviewState &State, const TVersionSizes &Sizes)
{
    State.ShowPrevious = false;
    if (State.Difference) {
        const std::string refusal = DifferenceRefusal(Sizes);
        if (!refusal.empty()) {
            State.Difference = false;
            return refusal;
        }
    }
    return Piece(State);
}
