// Every feature of the shader language in one text, for the parse-tree tests.
Shader "Corlith/FullFeature" {
Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    [HideInInspector] _Offset ("Offset", Vector) = (1, 2, 3)
    [PerRendererData] [Header(Look)] _Weights ("Weights", Float) = (0.5, 0.5, 0.5, 0.5)
    _Shininess ("Shininess", Range (0.01, 1)) = 0.078125
    [Toggle(FOO_ON)] _Foo ("Foo", Float) = 1
    _Count ("Count", Int) = 3
    _MainTex ("Base (RGB)", 2D) = "white" { TexGen CubeReflect Matrix [_MainMatrix] }
    _Cube ("Reflection", Cube) = "" { 2D }
    _Volume ("Volume", 3D) = "gray" {}
    _ZTestMode ("Depth test", Float) = 4
}
Category {
    Tags { "Queue" = "Transparent" RenderType = Opaque }
    ZWrite Off
    Blend SrcAlpha OneMinusSrcAlpha
    SubShader {
        LOD 200
        Tags { "LightMode" = "Always" }
        Pass {
            Name "base"
            Tags { "Queue" = "Geometry" }
            ZTest [_ZTestMode]
            Cull Front
            ColorMask RGB
            AlphaTest Greater 0.5
            Offset -1, -1
            Lighting On
            SeparateSpecular On
            Material { Diffuse [_Color] Ambient (1, 1, 1) Shininess [_Shininess] }
            Fog { Mode Linear Color (0, 0, 0, 0) Range 1, 100 }
            Stencil { Ref 2 Comp Always Pass Replace ZFailBack IncrWrap }
            BindChannels { Bind "vertex", vertex Bind "texcoord", texcoord0 }
            ColorMaterial AmbientAndDiffuse
            SetTexture [_MainTex] { constantColor [_Color] combine texture * primary Double, texture }
            SetTexture [_Volume] { combine previous + - constant, one - previous lerp(texture) primary Matrix [_MainMatrix] }
        }
        Pass {
            Name "program"
            Program "vp" {
                SubProgram "gles " {
                    Keywords { "FOO_ON" "SHADOWS_SCREEN" }
                    Bind "vertex" Vertex
                    Bind "texcoord" TexCoord0
                    Matrix 0 [glstate_matrix_mvp]
                    Vector 4 [_Color]
                    Float 5 [_Shininess]
                    VectorHalf 6 [_Offset] 2
                    ConstBuffer "$Globals" 64
                    Vector 0 [_Offset] 3
                    Matrix 16 [_MainMatrix] 3
                    BindCB "$Globals" 0
                    SetBuffer 2 [_Data]
                    SetTexture 0 [_MainTex] 2D 1
                    SetTexture [_Cube] Cube
                    "!!GLES
attribute vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }"
                }
                SubProgram "d3d11" { "skipped" Vector 0 [_Skipped] }
            }
            Program "fp" { SubProgram "gles " { "!!GLES fragment" } }
        }
        GrabPass { Name "grab" "_GrabTex" Tags { "Queue" = "Overlay" } }
        UsePass "Corlith/Other/SHADOW"
    }
}
Fallback "Diffuse", 1
Dependency "BaseShader" = "Corlith/Base"
CustomEditor "FullFeatureEditor"
}
