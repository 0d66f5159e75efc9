#version 330 core
// One quad per window; vShowChan picks the window's attributes.
in vec3 position;
in vec2 texCoord;
in vec3 position1;
in vec2 texCoord1;
in vec3 position2;
in vec2 texCoord2;
in vec3 position3;
in vec2 texCoord3;
uniform int vShowChan;
out vec2 vTexCoord;
void main()
{
    vec3 p = position;
    vec2 t = texCoord;
    if (vShowChan == 1) { p = position1; t = texCoord1; }
    else if (vShowChan == 2) { p = position2; t = texCoord2; }
    else if (vShowChan == 3) { p = position3; t = texCoord3; }
    gl_Position = vec4(p, 1.0);
    // The quad's s runs right to left; the picture is not mirrored.
    vTexCoord = vec2(1.0 - t.x, t.y);
}
