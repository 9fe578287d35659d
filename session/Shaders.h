#pragma once
// The fragment shaders of the game, kept in the executable as source text.
namespace shaders {

// The scene and its layers on the window, dimmed while unfocused or paused.
constexpr const char* FADE = R"(
uniform sampler2D texture;
uniform float fade;
void main() { gl_FragColor = texture2D(texture, gl_TexCoord[0].xy) * fade; }
)";

// The boss's vines as one flat shape with a dark rim.
constexpr const char* SILHOUETTE = R"(
uniform sampler2D texture;
void main() {
    vec4 p = texture2D(texture, gl_TexCoord[0].xy);
    if (p.a > 0.99) gl_FragColor = vec4(0.5, 0.5, 0.1797, 1.0);
    else if (p.a > 0.0) gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    else gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
}
)";

// Objects flash in the combo colour once the combo reaches 6.
constexpr const char* COMBO = R"(
uniform sampler2D texture;
uniform float combo;
uniform float time;
void main() {
    vec4 p = texture2D(texture, gl_TexCoord[0].xy);
    if (combo >= 6.0) {
        float x = abs(sin(time * 8.0 * combo));
        gl_FragColor = x * vec4(0.8, 0.4471, 0.231, p.a);
    } else {
        gl_FragColor = p;
    }
}
)";

// The player's after-images always flash.
constexpr const char* COMBO_FLASH = R"(
uniform sampler2D texture;
uniform float time;
uniform float combo;
void main() {
    vec4 p = texture2D(texture, gl_TexCoord[0].xy);
    float x = abs(sin(time * 8.0 * combo));
    gl_FragColor = x * vec4(0.8, 0.4471, 0.231, p.a);
}
)";

// Fumes: only their solid pixels count, with an alpha from their brightness.
constexpr const char* OPAQUE_LUMA = R"(
uniform sampler2D texture;
void main() {
    vec4 p = texture2D(texture, gl_TexCoord[0].xy);
    float a = p.a < 1.0 ? 0.0 : (p.r + p.g + p.b) / 3.0 + 0.29;
    gl_FragColor = vec4(p.rgb, a);
}
)";

} // namespace shaders
