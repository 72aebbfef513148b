// The Tessivar application: the toolkit's application loop around one StandalonePluginWrapper.

#include "StandalonePluginWrapper/StandalonePluginWrapper.h"

START_JUCE_APPLICATION (StandalonePluginWrapper)
