#pragma once

namespace VantorLib
{

/** Marks the stages whose cathode voltage is integrated sample by sample (an empty base). */
class TriodeModelODESolver
{
};

} // namespace VantorLib
