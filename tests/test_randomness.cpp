// The coin the creatures and effects flip follows the C library's rand(), so that a seed gives
// the same game it gave when they flipped rand() itself.
#include "world/Randomness.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Coin, FollowsTheCLibrarysRandFromEverySeed)
{
    Coin fresh;
    std::srand(1);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(fresh.next(), std::rand()) << "draw " << i << " without a seed";

    for (const uint32_t seed : {0u, 7u, 20261212u, 0x80000005u, 0xFFFFFFFFu}) {
        Coin coin;
        coin.seed(seed);
        std::srand(seed);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(coin.next(), std::rand()) << "seed " << seed << ", draw " << i;
    }
}
