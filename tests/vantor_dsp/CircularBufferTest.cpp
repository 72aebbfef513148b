#include "vantor_dsp/pitch/CircularBuffer.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

// Everything below is local to this file (the test executables are built in batches).
namespace CircularBufferTestFile
{

// The ring must read exactly as a buffer whose contents move towards the start on every write: checked
// against that model over random single and block writes, blocks longer than the buffer included.
TEST (CircularBuffer, ReadsAsTheLatestValuesOldestFirst)
{
    std::mt19937 engine (3);
    for (const int size : { 1, 2, 7, 64 })
    {
        SCOPED_TRACE (size);
        Vantor::CircularBuffer<double> buffer (size);
        std::deque<double> model (static_cast<std::size_t> (size), 0.0);
        double next = 1.0;
        for (int step = 0; step < 400; ++step)
        {
            const int n = std::uniform_int_distribution<int> (-1, 2 * size + 1) (engine);
            std::vector<double> values;
            for (int i = 0; i < n; ++i)
                values.push_back (next++);
            if (n == 1 && step % 2 == 0)
                buffer.write (values[0]);
            else
                buffer.write (values.data(), n);
            for (const double v : values)
            {
                model.pop_front();
                model.push_back (v);
            }

            ASSERT_EQ (std::vector<double> (buffer.getData(), buffer.getData() + size),
                       std::vector<double> (model.begin(), model.end()))
                << "step " << step << ", " << n << " values";
        }

        buffer.clear();
        EXPECT_EQ (std::vector<double> (buffer.getData(), buffer.getData() + size),
                   std::vector<double> (static_cast<std::size_t> (size), 0.0));
    }
}

TEST (CircularBuffer, EmptyBufferIgnoresWrites)
{
    for (const int size : { 0, -5 })
    {
        Vantor::CircularBuffer<double> buffer (size);
        const double values[3] = { 1, 2, 3 };
        buffer.write (1.0);
        buffer.write (values, 3);
        buffer.clear();
        EXPECT_EQ (buffer.getSize(), 0);
        EXPECT_EQ (buffer.getData(), nullptr);
    }
}

} // namespace CircularBufferTestFile
