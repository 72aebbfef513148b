#pragma once

/** What the preset-sharing service asks of the application. */
class SwapfieldPluginInterface
{
public:
    virtual ~SwapfieldPluginInterface() = default;
};
