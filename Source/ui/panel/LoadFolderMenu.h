#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The default sample folder: the LOAD button's menu and the folder the
    sample and folder choosers open in. Message thread. */

/** Item ids of the LOAD button's menu. */
enum DkLoadFolderMenuItem
{
    dkSetDefaultFolderItem = 1,
    dkClearDefaultFolderItem = 2
};

/** "SET DEFAULT FOLDER..." always; "CLEAR DEFAULT FOLDER" while a folder is
    stored, whether or not it still exists. */
juce::PopupMenu dkLoadFolderMenu (const juce::String& storedFolder);

/** The stored folder when it is an absolute path to an existing folder, else
    an empty File (the chooser then opens at the platform's default place). */
juce::File dkLoadStartFolder (const juce::String& storedFolder);
