#pragma once
// The four controls as the world reads them (the session's input reader fills them each frame).

struct Control {
    float change = 0.f;
    float previous = 0.f;
    float value = 0.f;
    void read(float v)
    {
        previous = value;
        value = v;
        change = v - previous;
    }
};

struct Controls {
    Control horizontal;  // 1 = left, -1 = right
    Control vertical;    // 1 = up, -1 = down
    Control jump;        // also the confirm button of every menu
    Control action;
};
