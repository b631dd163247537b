// The picture feed: requests to the intake's worker, bands to the texture
// being built, the swap into the window's texture and one outcome each.
#include "app/intake/PictureFeed.h"

#include <GL/gl.h>

#include "platform/BusyCursor.h"
#include "texture/PreviousVersion.h"
#include "texture/Texture.h"

CPictureFeed::CPictureFeed(std::function<bool()> makeCurrent, CTexture &target, CPreviousVersion *previous)
    : MakeCurrent(std::move(makeCurrent)), Target(target), Previous(previous)
{
}

void CPictureFeed::Request(TPictureRequest Request)
{
    // A request can come before the first paint: the context is made ready
    // here then, as that paint would.
    if (!MakeCurrent()) {
        Refuse(Request, isNoContext);
        return;
    }
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);

    TIntakeRequest intake;
    intake.Fetch = std::move(Request.Fetch);
    intake.MaxTextureSize = limit;
    intake.Values = Target.GetHoldsValues();
    const char *verb = Request.Verb;
    intake.Sized = [this, verb](int width, int height) {
        if (MakeCurrent()) {
            // A large previous version gives way to the new picture when
            // memory is short.
            if (Previous)
                Previous->MakeRoomFor(uint32_t(width), uint32_t(height));
            Upload.Begin(width, height, !Target.GetHoldsValues());
        }
        SetBusy(verb, width, height);
    };
    intake.Band = [this](TIntakeBand &band) {
        if (MakeCurrent())
            Upload.PutBand(band);
    };
    intake.Done = [this, request = std::move(Request)](TIntakeResult &result) { Finished(request, result); };
    SetBusy(verb);
    Intake.Start(std::move(intake));
}

void CPictureFeed::Refuse(const TPictureRequest &Request, TIntakeStatus Status)
{
    TIntakeResult result;
    result.Status = Status;
    TPictureOutcome outcome;
    outcome.Source = Request.Source;
    outcome.Path = Request.Path;
    outcome.TitleNote = Request.TitleNote;
    outcome.Problem = PictureProblem(result, Request.Origin);
    Report(outcome);
}

void CPictureFeed::Finished(const TPictureRequest &Request, TIntakeResult &Result)
{
    TPictureOutcome outcome;
    outcome.Source = Request.Source;
    outcome.Path = Request.Path;
    outcome.TitleNote = Request.TitleNote;
    outcome.Width = Result.Width;
    outcome.Height = Result.Height;
    if (Result.Status == isOk) {
        // A failed upload leaves the texture as it was, and counts as pixels
        // that cannot be read.
        outcome.Shown = MakeCurrent() && ShowInPlaceOfShown(Result, outcome);
        if (!outcome.Shown)
            Result.Status = isUnreadable;
    }
    // Shown or not, what was being built is of no more use; a picture that
    // did not arrive gives its room back before anything is said about it
    // (a message box can stay up for long), and the busy signs never stand
    // over a box.
    if (Upload.Building() && MakeCurrent())
        Upload.Abort();
    SetBusy(nullptr);
    if (outcome.Shown) {
        // Measured on the worker with the decoding.
        outcome.HasSeams = Result.HasSeams;
        outcome.Seams = std::move(Result.Seams);
        outcome.StoredFormat = Result.StoredFormat;
    } else {
        outcome.Problem = PictureProblem(Result, Request.Origin);
    }
    Report(outcome);
}

// The hand-over point: the texture shown leaves Target here, just before the
// new picture takes its place, and becomes the previous version; when the new
// one cannot be shown it goes back, so that both stay as they were. The
// placeholder is no version of anything and is dropped.
bool CPictureFeed::ShowInPlaceOfShown(TIntakeResult &Result, TPictureOutcome &Outcome)
{
    CTexture replaced;
    if (Previous)
        Target.MoveTo(replaced);
    if (!Upload.Show(Result, Target)) {
        if (Previous)
            replaced.MoveTo(Target);
        return false;
    }
    if (TargetIsPicture) {
        Outcome.Replaced = true;
        Outcome.PreviousHasSeams = TargetHasSeams;
        Outcome.PreviousSeams = TargetSeams;
    }
    if (Previous && TargetIsPicture) {
        Previous->Take(replaced, TargetHasSeams, TargetSeams);
        Outcome.PreviousNotKept = Previous->NotKept();
    }
    // The placeholder's texture; nothing when there is no Previous.
    replaced.Release();
    TargetIsPicture = true;
    TargetHasSeams = Result.HasSeams;
    TargetSeams = Result.HasSeams ? Result.Seams : TSeamScore{};
    return true;
}

void CPictureFeed::Stop()
{
    Intake.Cancel();
    SetBusy(nullptr);
    if (Upload.Building() && MakeCurrent())
        Upload.Abort();
}

void CPictureFeed::SetBusy(const char *Verb, int Width, int Height)
{
    std::string text;
    if (Verb) {
        text = Verb;
        if (Width > 0)
            text.append(" ").append(std::to_string(Width)).append(" x ").append(std::to_string(Height));
        text.append("...");
    }
    ShowBusyCursor(Verb != nullptr);
    if (text == FBusyText)
        return;
    FBusyText = std::move(text);
    if (OnBusyChanged)
        OnBusyChanged();
}

void CPictureFeed::Report(const TPictureOutcome &Outcome)
{
    // By index: a listener may add another.
    for (size_t i = 0; i < Listeners.size(); ++i)
        Listeners[i](Outcome);
}
