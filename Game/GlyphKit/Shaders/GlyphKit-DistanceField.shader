// The kit's distance-field text: the atlas holds the distance to the outline (0.5 on it, the spread
// _GradientScale atlas pixels on each side); the face is what lies inside the dilated edge, the outline
// a band of _OutlineWidth around it. The second texture channel's y is the signed scale (negative for
// bold). The mask rectangle _MaskCoord fades it out towards its edges.
Shader "GlyphKit/Distance Field" {
Properties {
    _FaceColor ("Face Color", Color) = (1, 1, 1, 1)
    _FaceDilate ("Face Dilate", Float) = 0
    _OutlineColor ("Outline Color", Color) = (0, 0, 0, 1)
    _OutlineWidth ("Outline Thickness", Float) = 0
    _OutlineSoftness ("Outline Softness", Float) = 0
    _UnderlayColor ("Underlay Color", Color) = (0, 0, 0, 0.5)
    _UnderlayOffsetX ("Underlay Offset X", Float) = 0
    _UnderlayOffsetY ("Underlay Offset Y", Float) = 0
    _UnderlayDilate ("Underlay Dilate", Float) = 0
    _UnderlaySoftness ("Underlay Softness", Float) = 0
    _GlowColor ("Glow Color", Color) = (0, 1, 0, 0.5)
    _GlowOffset ("Glow Offset", Float) = 0
    _GlowOuter ("Glow Outer", Float) = 0.05
    _GlowPower ("Glow Power", Float) = 0.75
    _WeightNormal ("Weight Normal", Float) = 0
    _WeightBold ("Weight Bold", Float) = 0.5
    _ShaderFlags ("Flags", Float) = 0
    _ScaleRatio_A ("Scale Ratio A", Float) = 1
    _ScaleRatio_B ("Scale Ratio B", Float) = 1
    _ScaleRatio_C ("Scale Ratio C", Float) = 1
    _MainTex ("Font Atlas", 2D) = "white" {}
    _TextureWidth ("Texture Width", Float) = 512
    _TextureHeight ("Texture Height", Float) = 512
    _GradientScale ("Gradient Scale", Float) = 5
    _ScaleX ("Scale X", Float) = 1
    _ScaleY ("Scale Y", Float) = 1
    _PerspectiveFilter ("Perspective Correction", Float) = 0.875
    _VertexOffsetX ("Vertex OffsetX", Float) = 0
    _VertexOffsetY ("Vertex OffsetY", Float) = 0
    _MaskID ("Mask ID", Float) = 0
    _MaskCoord ("Mask Coords", Vector) = (0, 0, 100000, 100000)
    _MaskSoftnessX ("Mask SoftnessX", Float) = 0
    _MaskSoftnessY ("Mask SoftnessY", Float) = 0
    _StencilID ("Stencil ID", Float) = 0
    _StencilComp ("Stencil Comparison", Float) = 8
    _ZTestMode ("ZTest Mode", Float) = 4
    _CullMode ("Cull Mode", Float) = 0
}
SubShader {
    Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
    Stencil { Ref [_StencilID] Comp [_StencilComp] }
    Cull [_CullMode]
    ZWrite Off
    Lighting Off
    ZTest [_ZTestMode]
    Blend One OneMinusSrcAlpha
    Pass {
        Program "vp" {
            SubProgram "gles3 " {
"!!GLES3
#version 300 es
#ifdef VERTEX
in highp vec4 _glesVertex;
in lowp vec4 _glesColor;
in highp vec4 _glesMultiTexCoord0;
in highp vec4 _glesMultiTexCoord1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp float _VertexOffsetX;
uniform highp float _VertexOffsetY;
out lowp vec4 xlv_COLOR;
out highp vec2 xlv_TEXCOORD0;
out highp vec2 xlv_POSITION;
void main()
{
    highp vec4 vertex = _glesVertex;
    vertex.xy += vec2(_VertexOffsetX, _VertexOffsetY);
    gl_Position = glstate_matrix_mvp * vertex;
    xlv_COLOR = _glesColor;
    xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
    xlv_POSITION = vertex.xy;
}
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _FaceColor;
uniform lowp vec4 _OutlineColor;
uniform highp float _FaceDilate;
uniform highp float _OutlineWidth;
uniform highp float _OutlineSoftness;
uniform highp float _ScaleRatio_A;
uniform highp float _GradientScale;
uniform highp vec4 _MaskCoord;
uniform highp float _MaskSoftnessX;
uniform highp float _MaskSoftnessY;
in lowp vec4 xlv_COLOR;
in highp vec2 xlv_TEXCOORD0;
in highp vec2 xlv_POSITION;
out lowp vec4 _glesFragColor;
void main()
{
    // Distance from the edge in field units (0.5 is the outline), widened over one screen pixel.
    highp float d = texture(_MainTex, xlv_TEXCOORD0).a;
    highp float pixel = max(fwidth(d), 1.0 / 255.0);
    highp float edge = 0.5 - _FaceDilate * _ScaleRatio_A * 0.5;
    highp float outline = _OutlineWidth * _ScaleRatio_A * 0.5;
    highp float soft = _OutlineSoftness * _ScaleRatio_A * 0.5 + pixel;
    highp float face = smoothstep(edge + outline - soft, edge + outline + soft, d);
    highp float inner = smoothstep(edge - outline - soft, edge - outline + soft, d);
    lowp vec4 faceColor = _FaceColor * xlv_COLOR;
    lowp vec4 color = mix(_OutlineColor, faceColor, outline > 0.0 ? face : 1.0);
    highp float alpha = color.a * (outline > 0.0 ? inner : face);
    // The rectangular mask (MASK_SOFT and MASK_HARD): centre and half size in _MaskCoord, softness in
    // local units; the default rectangle covers everything.
    highp vec2 m = clamp((_MaskCoord.zw - abs(xlv_POSITION - _MaskCoord.xy)) / max(vec2(_MaskSoftnessX, _MaskSoftnessY), vec2(1e-4)), 0.0, 1.0);
    alpha *= m.x * m.y;
    _glesFragColor = vec4(color.rgb * alpha, alpha);
}
#endif
"
            }
        }
    }
}
Fallback Off
}
