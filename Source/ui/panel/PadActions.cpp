// The pattern pads: selecting and locking patterns, the pad menu (COPY, PASTE,
// CLEAR) and the SHUFFLE and RANDOMIZE buttons. Message thread only.
//
// Each control calls its operation of the processor's PatternEdits, which
// makes the change and records its undo step; the panel shows the result.
#include "DalkoEditorContent.h"

#include "PluginProcessor.h"

namespace
{
    enum PadMenuItem
    {
        copyItem = 1,
        pasteItem = 2,
        clearItem = 4
    };

    int clampPad (int index) noexcept
    {
        return juce::jlimit (0, DalkoAudioProcessor::numScenes - 1, index);
    }

    /** COPY always; PASTE only while the clipboard holds a pattern; on a
        locked pad the editing items stay visible but say why they are off. */
    juce::PopupMenu buildPadMenu (bool clipboardHasData, bool locked)
    {
        juce::PopupMenu menu;
        menu.addItem (copyItem, "COPY", true, false);

        if (clipboardHasData)
            menu.addItem (pasteItem, locked ? "UNLOCK TO PASTE" : "PASTE", ! locked, false);

        menu.addItem (clearItem, locked ? "UNLOCK TO CLEAR" : "CLEAR", ! locked, false);
        return menu;
    }
}

//==============================================================================
void DalkoEditorContent::handlePadClicked (int index, juce::Colour colour)
{
    // The processor's timer mirrors the new pattern into the host parameters;
    // the refresh shows it.
    processor.patternEdits.choosePad (index);
    padFlashOverlay.startFlash (colour);
}

void DalkoEditorContent::handleLockClicked (int index)
{
    const int p = clampPad (index);
    processor.patternEdits.setLocked (p, lockButtons[(size_t) p].getToggleState());
}

//==============================================================================
void DalkoEditorContent::showPadContextMenu (int pad)
{
    const int p = clampPad (pad);
    auto menu = buildPadMenu (sSceneClipboard.hasData, processor.padLocks[(size_t) p].load());
    menu.setLookAndFeel (&theme);

    // The menu may outlive the panel (the window can close while it is open).
    juce::Component::SafePointer<DalkoEditorContent> safeThis (this);
    auto onResult = [safeThis, pad] (int result)
    {
        if (auto* panel = safeThis.getComponent())
            panel->handlePadMenuResult (pad, result);
    };

    if (padMenuPresenter != nullptr)
        padMenuPresenter (menu, std::move (onResult));
    else
        menu.showMenuAsync (juce::PopupMenu::Options(), std::move (onResult));
}

void DalkoEditorContent::handlePadMenuResult (int pad, int result)
{
    switch (result)
    {
        case copyItem:  processor.patternEdits.copy (pad); break;
        case pasteItem: processor.patternEdits.paste (pad); break;
        case clearItem: processor.patternEdits.clear (pad); break;
        default: break;
    }
}

//==============================================================================
void DalkoEditorContent::handleShuffle()
{
    processor.patternEdits.shuffle();

    // Flashes also when it refused: the click was seen.
    shuffleButton.startFlash();
}

void DalkoEditorContent::handleRandomize()
{
    processor.patternEdits.randomize();
    randomizeButton.startFlash();
}
