#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The editor's view of the loaded loop: a min/max overview with one marker
    per slice start and the last played slice highlighted. The user moves,
    adds and deletes markers with the mouse and drops audio files on it; it
    also shows the empty hint, the missing-file state with its
    RELOCATE/REPLACE button and a 3-second banner after an unreadable file (or another message
    of the panel's).

    Knows nothing of the engine: the owner feeds it through the four set/show
    operations and hears back through the callback members.
    Message thread only. */
class WaveformDisplay : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        private juce::Timer
{
public:
    WaveformDisplay();
    ~WaveformDisplay() override;

    /** Called with the dropped audio file (the first existing regular file). */
    std::function<void (const juce::File&)> onFileDropped;
    /** Called with the whole marker list after every marker edit. */
    std::function<void (const juce::Array<int>&)> onSlicesEdited;
    /** Maps a proposed marker position (samples) to the position to use. */
    std::function<int (int)> snapPosition;
    /** Run by the RELOCATE/REPLACE button of the missing state. */
    std::function<void()> onRelocate;

    /** Takes over a new overview: (min, max) pairs, slice starts in samples
        and the loop length. Also ends the banner. */
    void setWaveform (juce::Array<float> newPeaks, juce::Array<int> newMarkers, int length);

    /** Shows or hides the missing-file state with the remembered name. */
    void setMissingState (bool missing, const juce::String& fileName);

    /** The file types a drag may bring, as wildcards ("*.wav;*.ogg"), each
        matched at the end of a path ignoring case. None until set. */
    void setAcceptedFileTypes (const juce::String& wildcards);

    /** Highlights a slice (-1 for none). */
    void setActiveSlice (int sliceIndex);

    /** Shows the "UNSUPPORTED FILE FORMAT" banner with the file's name for 3 s. */
    void showUnsupportedFile (const juce::String& fileName);

    /** Shows the banner with a title of the panel's own and a detail line
        for 3 s, replacing any banner shown now. */
    void showBanner (const juce::String& title, const juce::String& detail);

    /** True inside Ableton Live, which gets a LOAD hint instead of drops.
        Worked out once per process. */
    static bool isAbletonLiveHost();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    friend struct WidgetTestProbe;

    void timerCallback() override;

    float markerX (int index) const;
    int markerAt (int x) const;
    int sampleAtX (int x) const;
    int gapInSamples() const;
    int limitToNeighbours (int index, int position) const;

    juce::Array<float> peaks;
    juce::Array<int> markers;
    int lengthInSamples = 1;
    int activeSlice = -1;
    int hoverMarker = -1;
    int dragMarker = -1;
    bool fileDragOver = false;
    bool showMissing = false;
    juce::String missingFileName;
    juce::TextButton relocateButton { "RELOCATE/REPLACE" };
    juce::StringArray acceptedExtensions;   ///< ".wav" and the like
    bool showMessage = false;
    juce::String messageTitle, messageDetail;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
