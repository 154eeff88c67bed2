#include <metal_stdlib>
using namespace metal;


/* Vertex Program */

struct ffpMtlVProgInput
{
	float4	pos [[attribute(0)]];
	float3 normal [[attribute(1)]];
};
struct ffpMtlVProgOutput
{
	float4	screen_pos [[position]];
	float4	v_color;
    float4 fogColorPreMul;
    float4 fogVar;
	float	point_sz [[point_size]];
};

struct LightSourceParameters
{
	float4	diffuse;
	float4	position;
	float4	atten;
	float3	spotDirection;
};
struct MaterialParameters
{
	float4	diffuse;
	float4	specular;
	float	shininess;
};

float3 direction(float4 from, float4 to);
float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat);
float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat);
float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat);
float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat);
float3 direction(float4 from, float4 to)
{
	return (to.xyz * from.w - from.xyz * to.w);
}
float3 computeLighting(LightSourceParameters light, float3 dirToLight, float3 eyeNormal, MaterialParameters mat)
{
	float NdotL = max(dot(eyeNormal, dirToLight), 0.0);
	float3 color = NdotL * mat.diffuse.rgb * light.diffuse.rgb;
	if (NdotL > 0.0)
	{
		float3 h = normalize(dirToLight + float3(0.0, 0.0, 1.0));
		float HdotN = max(dot(eyeNormal, h), 0.0);
		color += pow(HdotN, mat.shininess) * mat.specular.rgb * light.diffuse.rgb;
    }
	return color;
}
float3 computeDirLight(LightSourceParameters light, float3 eyeNormal, MaterialParameters mat)
{
    float3 dirToLight = light.position.xyz;
    return clamp(computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);
}
float3 computePointLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)
{
    float3 dirToLight = direction(eyePosition, light.position);
    float distSqr = dot(dirToLight, dirToLight);
    float att = 1.0 / (1.0 + light.atten.z * distSqr);
    dirToLight *= rsqrt(distSqr);
    return clamp(att * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);
}
float3 computeSpotLight(LightSourceParameters light, float4 eyePosition, float3 eyeNormal, MaterialParameters mat)
{
    float3 dirToLight = direction(eyePosition, light.position);
    float distSqr = dot(dirToLight, dirToLight);
    float att = 1.0 / (1.0 + light.atten.z * distSqr);
    dirToLight *= rsqrt(distSqr);
    float rho = max(dot(dirToLight, light.spotDirection), 0.0);
    float spotAtt = (rho - light.atten.x) * light.atten.y;
    spotAtt = clamp(spotAtt, 0.0, 1.0);
    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, mat), 0.0, 1.0);
}
struct ffpMtlVProgUniform
{
	float4x4	mvp;
	float4x4	mv;
	float4x4	mv_invt;
	float4x4	normalMatrix;
	float4x4	matrix_texture0;
	float4x4	matrix_texture1;
	float4x4	matrix_texture2;
	float4x4	matrix_texture3;
	float4x4	matrix_texture4;
	float4x4	matrix_texture5;
	float4x4	matrix_texture6;
	float4x4	matrix_texture7;
	float4	fogColor;
	float4	fogParams;
	float4	lightmodel_ambient;
	float4	ff_color;
	float4	mat_ambient;
	float4	mat_diffuse;
	float4	mat_specular;
	float4	mat_shininess;
	float4	mat_emission;
	float4	light0Diffuse;
	float4	light1Diffuse;
	float4	light2Diffuse;
	float4	light3Diffuse;
	float4	light4Diffuse;
	float4	light5Diffuse;
	float4	light6Diffuse;
	float4	light7Diffuse;
	float4	light0Position;
	float4	light1Position;
	float4	light2Position;
	float4	light3Position;
	float4	light4Position;
	float4	light5Position;
	float4	light6Position;
	float4	light7Position;
	float4	light0SpotDirection;
	float4	light1SpotDirection;
	float4	light2SpotDirection;
	float4	light3SpotDirection;
	float4	light4SpotDirection;
	float4	light5SpotDirection;
	float4	light6SpotDirection;
	float4	light7SpotDirection;
	float4	light0Atten;
	float4	light1Atten;
	float4	light2Atten;
	float4	light3Atten;
	float4	light4Atten;
	float4	light5Atten;
	float4	light6Atten;
	float4	light7Atten;
};
vertex ffpMtlVProgOutput ffpMtlVProgMain(ffpMtlVProgInput mtl_i [[stage_in]], constant ffpMtlVProgUniform& mtl_u [[buffer(0)]])
{
	ffpMtlVProgOutput mtl_o;
	mtl_o.screen_pos = mtl_u.mvp * mtl_i.pos;
	mtl_o.point_sz = 1.0f;
    float4 eyePosition  = mtl_u.mv * mtl_i.pos;
	float3 color = mtl_u.mat_emission.rgb + mtl_u.mat_ambient.rgb * mtl_u.lightmodel_ambient.rgb;
	MaterialParameters mat;
	mat.diffuse = mtl_u.mat_diffuse;
	mat.specular = mtl_u.mat_specular;
	mat.shininess = mtl_u.mat_shininess.x;
	float3 eyeNormal = normalize(mtl_u.normalMatrix * float4(mtl_i.normal, 0.0f)).xyz;
	LightSourceParameters light0;
	light0.diffuse = mtl_u.light0Diffuse;
	light0.position = mtl_u.light0Position;
	light0.spotDirection = mtl_u.light0SpotDirection.xyz;
	light0.atten = mtl_u.light0Atten;
	color += computeDirLight(light0, eyeNormal, mat);
	LightSourceParameters light1;
	light1.diffuse = mtl_u.light1Diffuse;
	light1.position = mtl_u.light1Position;
	light1.spotDirection = mtl_u.light1SpotDirection.xyz;
	light1.atten = mtl_u.light1Atten;
	color += computePointLight(light1, eyePosition, eyeNormal, mat);
    float alpha = mtl_u.mat_diffuse.a;
    mtl_o.v_color = float4(color, alpha);
	float _patchFog = mtl_u.fogParams.x * mtl_o.screen_pos.z;
	_patchFog = _patchFog * _patchFog;
	mtl_o.fogVar = float4(clamp (exp2(-_patchFog), 0.0, 1.0));
	mtl_o.fogVar.a = 1.0;
	mtl_o.fogColorPreMul = mtl_u.fogColor * (float4(1.0)-mtl_o.fogVar);
	return mtl_o;
};


/* Fragment Shader */

struct ffpMtlFShaderInput
{
	float4 v_color;
    float4 fogColorPreMul;
    float4 fogVar;
};
struct ffpMtlFShaderOutput
{
	float4 fragData0 [[color(0)]];
};
struct ffpMtlFShaderUniform
{
	float4	textureEnvColor0;
	float4	textureEnvColor1;
	float4	textureEnvColor2;
	float4	textureEnvColor3;
	float4	alphaTestReference;
};
fragment ffpMtlFShaderOutput ffpMtlFShaderMain(
	ffpMtlFShaderInput mtl_i [[stage_in]],
	constant ffpMtlFShaderUniform& mtl_u [[buffer(0)]]
)
{
	ffpMtlFShaderOutput mtl_o;
    float4 color = mtl_i.v_color;
	color = color * mtl_i.fogVar + mtl_i.fogColorPreMul;
	mtl_o.fragData0 = color;
	return mtl_o;
};
