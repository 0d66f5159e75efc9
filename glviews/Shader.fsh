#version 330 core
// Window ShowChan's planes, BT.601 video range, to RGB.
in vec2 vTexCoord;
out vec4 fragColor;
uniform sampler2D SamplerY;
uniform sampler2D SamplerU;
uniform sampler2D SamplerV;
uniform sampler2D SamplerY1;
uniform sampler2D SamplerU1;
uniform sampler2D SamplerV1;
uniform sampler2D SamplerY2;
uniform sampler2D SamplerU2;
uniform sampler2D SamplerV2;
uniform sampler2D SamplerY3;
uniform sampler2D SamplerU3;
uniform sampler2D SamplerV3;
uniform int ShowChan;
uniform float ShowMode;
void main()
{
    vec3 ycc;
    if (ShowChan == 1)
        ycc = vec3(texture(SamplerY1, vTexCoord).r, texture(SamplerU1, vTexCoord).r, texture(SamplerV1, vTexCoord).r);
    else if (ShowChan == 2)
        ycc = vec3(texture(SamplerY2, vTexCoord).r, texture(SamplerU2, vTexCoord).r, texture(SamplerV2, vTexCoord).r);
    else if (ShowChan == 3)
        ycc = vec3(texture(SamplerY3, vTexCoord).r, texture(SamplerU3, vTexCoord).r, texture(SamplerV3, vTexCoord).r);
    else
        ycc = vec3(texture(SamplerY, vTexCoord).r, texture(SamplerU, vTexCoord).r, texture(SamplerV, vTexCoord).r);
    float y = (ycc.x - 16.0 / 255.0) * (255.0 / 219.0);
    float u = (ycc.y - 128.0 / 255.0) * (255.0 / 224.0);
    float v = (ycc.z - 128.0 / 255.0) * (255.0 / 224.0);
    vec3 rgb = vec3(y + 1.402 * v, y - 0.344136 * u - 0.714136 * v, y + 1.772 * u);
    fragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
