#pragma once

// The application object: owns the toolkit's application instance. Anything
// that makes windows, GL contexts, timers or reads the clipboard needs
// Application->Initialize() to have run on the main thread first.
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Creates the toolkit's application instance once; later calls do nothing.
    void Initialize();
    bool Initialized() const;
    // Destroys the toolkit's application instance. Must run before main()
    // returns: the toolkit cannot be torn down during static destruction.
    void Shutdown();

private:
    struct Impl;
    Impl *P;
};

extern TApplication *Application;
