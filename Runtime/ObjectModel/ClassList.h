#pragma once

// The one list of every engine class the file format knows, in increasing id order:
// ZANTH_CLASS(id, name, base class, Abstract or Concrete). The ids are stored in asset files, so they
// never change. ClassIDs.h makes the ids of it and ClassTable.h the class table; a class that a module
// builds registers itself from its module and replaces its table entry, so adding one never means
// editing this list unless the file format gains an id.
#define ZANTH_CLASS_LIST(ZANTH_CLASS) \
    ZANTH_CLASS(  0, Object,                     None,                       Abstract) \
    ZANTH_CLASS(  1, GameObject,                 EditorExtension,            Concrete) \
    ZANTH_CLASS(  2, Component,                  EditorExtension,            Concrete) \
    ZANTH_CLASS(  3, LevelGameManager,           GameManager,                Abstract) \
    ZANTH_CLASS(  4, Transform,                  Component,                  Concrete) \
    ZANTH_CLASS(  5, TimeManager,                GlobalGameManager,          Concrete) \
    ZANTH_CLASS(  6, GlobalGameManager,          GameManager,                Abstract) \
    ZANTH_CLASS(  8, Behaviour,                  Component,                  Abstract) \
    ZANTH_CLASS(  9, GameManager,                Object,                     Abstract) \
    ZANTH_CLASS( 11, AudioManager,               GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 12, ParticleAnimator,           Component,                  Concrete) \
    ZANTH_CLASS( 13, InputManager,               GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 15, EllipsoidParticleEmitter,   ParticleEmitter,            Concrete) \
    ZANTH_CLASS( 17, Pipeline,                   Component,                  Concrete) \
    ZANTH_CLASS( 18, EditorExtension,            Object,                     Concrete) \
    ZANTH_CLASS( 19, Physics2DSettings,          GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 20, Camera,                     Behaviour,                  Concrete) \
    ZANTH_CLASS( 21, Material,                   NamedObject,                Concrete) \
    ZANTH_CLASS( 23, MeshRenderer,               Renderer,                   Concrete) \
    ZANTH_CLASS( 25, Renderer,                   Component,                  Abstract) \
    ZANTH_CLASS( 26, ParticleRenderer,           Renderer,                   Concrete) \
    ZANTH_CLASS( 27, Texture,                    NamedObject,                Abstract) \
    ZANTH_CLASS( 28, Texture2D,                  Texture,                    Concrete) \
    ZANTH_CLASS( 29, SceneSettings,              LevelGameManager,           Concrete) \
    ZANTH_CLASS( 30, GraphicsSettings,           GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 33, MeshFilter,                 Component,                  Concrete) \
    ZANTH_CLASS( 41, OcclusionPortal,            Component,                  Concrete) \
    ZANTH_CLASS( 43, Mesh,                       NamedObject,                Concrete) \
    ZANTH_CLASS( 45, Skybox,                     Behaviour,                  Concrete) \
    ZANTH_CLASS( 47, QualitySettings,            GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 48, Shader,                     TextAsset,                  Concrete) \
    ZANTH_CLASS( 49, TextAsset,                  NamedObject,                Concrete) \
    ZANTH_CLASS( 50, Rigidbody2D,                Component,                  Concrete) \
    ZANTH_CLASS( 53, Collider2D,                 Behaviour,                  Abstract) \
    ZANTH_CLASS( 54, Rigidbody,                  Component,                  Concrete) \
    ZANTH_CLASS( 55, PhysicsManager,             GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 56, Collider,                   Component,                  Abstract) \
    ZANTH_CLASS( 57, Joint,                      Component,                  Abstract) \
    ZANTH_CLASS( 58, CircleCollider2D,           Collider2D,                 Concrete) \
    ZANTH_CLASS( 59, HingeJoint,                 Joint,                      Concrete) \
    ZANTH_CLASS( 60, PolygonCollider2D,          PolygonColliderBase2D,      Concrete) \
    ZANTH_CLASS( 61, BoxCollider2D,              Collider2D,                 Concrete) \
    ZANTH_CLASS( 62, PhysicsMaterial2D,          NamedObject,                Concrete) \
    ZANTH_CLASS( 64, MeshCollider,               Collider,                   Concrete) \
    ZANTH_CLASS( 65, BoxCollider,                Collider,                   Concrete) \
    ZANTH_CLASS( 68, EdgeCollider2D,             Collider2D,                 Concrete) \
    ZANTH_CLASS( 69, PolygonColliderBase2D,      Collider2D,                 Abstract) \
    ZANTH_CLASS( 72, ComputeShader,              NamedObject,                Concrete) \
    ZANTH_CLASS( 74, AnimationClip,              Motion,                     Concrete) \
    ZANTH_CLASS( 75, ConstantForce,              Behaviour,                  Concrete) \
    ZANTH_CLASS( 76, WorldParticleCollider,      Component,                  Concrete) \
    ZANTH_CLASS( 78, TagManager,                 GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 81, AudioListener,              AudioBehaviour,             Concrete) \
    ZANTH_CLASS( 82, AudioSource,                AudioBehaviour,             Concrete) \
    ZANTH_CLASS( 83, AudioClip,                  NamedObject,                Concrete) \
    ZANTH_CLASS( 84, RenderTexture,              Texture,                    Concrete) \
    ZANTH_CLASS( 87, MeshParticleEmitter,        ParticleEmitter,            Concrete) \
    ZANTH_CLASS( 88, ParticleEmitter,            Component,                  Abstract) \
    ZANTH_CLASS( 89, Cubemap,                    Texture2D,                  Concrete) \
    ZANTH_CLASS( 90, Avatar,                     NamedObject,                Concrete) \
    ZANTH_CLASS( 91, AnimatorController,         RuntimeAnimatorController,  Concrete) \
    ZANTH_CLASS( 92, GUILayer,                   Behaviour,                  Concrete) \
    ZANTH_CLASS( 93, RuntimeAnimatorController,  NamedObject,                Abstract) \
    ZANTH_CLASS( 94, ScriptMapper,               GlobalGameManager,          Concrete) \
    ZANTH_CLASS( 95, Animator,                   Behaviour,                  Concrete) \
    ZANTH_CLASS( 96, TrailRenderer,              Renderer,                   Concrete) \
    ZANTH_CLASS( 98, DelayedCallManager,         GlobalGameManager,          Concrete) \
    ZANTH_CLASS(102, TextMesh,                   Component,                  Concrete) \
    ZANTH_CLASS(104, RenderSettings,             LevelGameManager,           Concrete) \
    ZANTH_CLASS(108, Light,                      Behaviour,                  Concrete) \
    ZANTH_CLASS(109, CGProgram,                  TextAsset,                  Concrete) \
    ZANTH_CLASS(111, Animation,                  Behaviour,                  Concrete) \
    ZANTH_CLASS(114, ScriptBehaviour,            Behaviour,                  Concrete) \
    ZANTH_CLASS(115, ScriptAsset,                TextAsset,                  Concrete) \
    ZANTH_CLASS(116, ScriptClassManager,         GlobalGameManager,          Concrete) \
    ZANTH_CLASS(117, Texture3D,                  Texture,                    Concrete) \
    ZANTH_CLASS(119, Projector,                  Behaviour,                  Concrete) \
    ZANTH_CLASS(120, LineRenderer,               Renderer,                   Concrete) \
    ZANTH_CLASS(121, Flare,                      NamedObject,                Concrete) \
    ZANTH_CLASS(122, Halo,                       Behaviour,                  Concrete) \
    ZANTH_CLASS(123, LensFlare,                  Behaviour,                  Concrete) \
    ZANTH_CLASS(124, FlareLayer,                 Behaviour,                  Concrete) \
    ZANTH_CLASS(125, HaloLayer,                  Behaviour,                  Concrete) \
    ZANTH_CLASS(126, NavMeshLayers,              GlobalGameManager,          Concrete) \
    ZANTH_CLASS(127, HaloManager,                LevelGameManager,           Concrete) \
    ZANTH_CLASS(128, Font,                       NamedObject,                Concrete) \
    ZANTH_CLASS(129, PlayerSettings,             GlobalGameManager,          Concrete) \
    ZANTH_CLASS(130, NamedObject,                EditorExtension,            Abstract) \
    ZANTH_CLASS(131, GUITexture,                 GUIElement,                 Concrete) \
    ZANTH_CLASS(132, GUIText,                    GUIElement,                 Concrete) \
    ZANTH_CLASS(133, GUIElement,                 Behaviour,                  Abstract) \
    ZANTH_CLASS(134, PhysicMaterial,             NamedObject,                Concrete) \
    ZANTH_CLASS(135, SphereCollider,             Collider,                   Concrete) \
    ZANTH_CLASS(136, CapsuleCollider,            Collider,                   Concrete) \
    ZANTH_CLASS(137, SkinnedMeshRenderer,        Renderer,                   Concrete) \
    ZANTH_CLASS(138, FixedJoint,                 Joint,                      Concrete) \
    ZANTH_CLASS(140, RaycastCollider,            Collider,                   Concrete) \
    ZANTH_CLASS(141, BuildSettings,              GlobalGameManager,          Concrete) \
    ZANTH_CLASS(142, AssetBundle,                NamedObject,                Concrete) \
    ZANTH_CLASS(143, CharacterController,        Collider,                   Concrete) \
    ZANTH_CLASS(144, CharacterJoint,             Joint,                      Concrete) \
    ZANTH_CLASS(145, SpringJoint,                Joint,                      Concrete) \
    ZANTH_CLASS(146, WheelCollider,              Collider,                   Concrete) \
    ZANTH_CLASS(147, ResourceManager,            GlobalGameManager,          Concrete) \
    ZANTH_CLASS(148, NetworkView,                Behaviour,                  Concrete) \
    ZANTH_CLASS(149, NetworkManager,             GlobalGameManager,          Concrete) \
    ZANTH_CLASS(150, PreloadData,                NamedObject,                Concrete) \
    ZANTH_CLASS(153, ConfigurableJoint,          Joint,                      Concrete) \
    ZANTH_CLASS(154, TerrainCollider,            Collider,                   Concrete) \
    ZANTH_CLASS(155, MasterServerInterface,      GlobalGameManager,          Concrete) \
    ZANTH_CLASS(156, TerrainData,                NamedObject,                Concrete) \
    ZANTH_CLASS(157, LightmapSettings,           LevelGameManager,           Concrete) \
    ZANTH_CLASS(158, WebCamTexture,              Texture,                    Concrete) \
    ZANTH_CLASS(160, InteractiveCloth,           Cloth,                      Concrete) \
    ZANTH_CLASS(161, ClothRenderer,              Renderer,                   Concrete) \
    ZANTH_CLASS(163, SkinnedCloth,               Cloth,                      Concrete) \
    ZANTH_CLASS(164, AudioReverbFilter,          AudioFilter,                Concrete) \
    ZANTH_CLASS(165, AudioHighPassFilter,        AudioFilter,                Concrete) \
    ZANTH_CLASS(166, AudioChorusFilter,          AudioFilter,                Concrete) \
    ZANTH_CLASS(167, AudioReverbZone,            Behaviour,                  Concrete) \
    ZANTH_CLASS(168, AudioEchoFilter,            AudioFilter,                Concrete) \
    ZANTH_CLASS(169, AudioLowPassFilter,         AudioFilter,                Concrete) \
    ZANTH_CLASS(170, AudioDistortionFilter,      AudioFilter,                Concrete) \
    ZANTH_CLASS(171, SparseTexture,              Texture,                    Concrete) \
    ZANTH_CLASS(180, AudioBehaviour,             Behaviour,                  Abstract) \
    ZANTH_CLASS(181, AudioFilter,                Behaviour,                  Abstract) \
    ZANTH_CLASS(182, WindZone,                   Behaviour,                  Concrete) \
    ZANTH_CLASS(183, Cloth,                      Behaviour,                  Abstract) \
    ZANTH_CLASS(184, SubstanceArchive,           NamedObject,                Concrete) \
    ZANTH_CLASS(185, ProceduralMaterial,         Material,                   Concrete) \
    ZANTH_CLASS(186, ProceduralTexture,          Texture,                    Concrete) \
    ZANTH_CLASS(191, OffMeshLink,                Behaviour,                  Concrete) \
    ZANTH_CLASS(192, OcclusionArea,              Component,                  Concrete) \
    ZANTH_CLASS(193, Tree,                       Component,                  Concrete) \
    ZANTH_CLASS(194, NavMesh,                    NamedObject,                Concrete) \
    ZANTH_CLASS(195, NavMeshAgent,               Behaviour,                  Concrete) \
    ZANTH_CLASS(196, NavMeshSettings,            LevelGameManager,           Concrete) \
    ZANTH_CLASS(197, LightProbes,                NamedObject,                Concrete) \
    ZANTH_CLASS(198, ParticleSystem,             Component,                  Concrete) \
    ZANTH_CLASS(199, ParticleSystemRenderer,     Renderer,                   Concrete) \
    ZANTH_CLASS(205, LODGroup,                   Component,                  Concrete) \
    ZANTH_CLASS(207, Motion,                     NamedObject,                Abstract) \
    ZANTH_CLASS(208, NavMeshObstacle,            Behaviour,                  Concrete) \
    ZANTH_CLASS(212, SpriteRenderer,             Renderer,                   Concrete) \
    ZANTH_CLASS(213, Sprite,                     NamedObject,                Concrete) \
    ZANTH_CLASS(220, LightProbeGroup,            Behaviour,                  Concrete) \
    ZANTH_CLASS(221, AnimatorOverrideController, RuntimeAnimatorController,  Concrete) \
    ZANTH_CLASS(222, CanvasRenderer,             Component,                  Concrete) \
    ZANTH_CLASS(223, Canvas,                     Behaviour,                  Concrete) \
    ZANTH_CLASS(224, RectTransform,              Transform,                  Concrete) \
    ZANTH_CLASS(225, CanvasGroup,                Behaviour,                  Concrete) \
    ZANTH_CLASS(229, AnchoredJoint2D,            Joint2D,                    Abstract) \
    ZANTH_CLASS(230, Joint2D,                    Behaviour,                  Abstract) \
    ZANTH_CLASS(231, SpringJoint2D,              AnchoredJoint2D,            Concrete) \
    ZANTH_CLASS(232, DistanceJoint2D,            AnchoredJoint2D,            Concrete) \
    ZANTH_CLASS(233, HingeJoint2D,               AnchoredJoint2D,            Concrete) \
    ZANTH_CLASS(234, SliderJoint2D,              AnchoredJoint2D,            Concrete) \
    ZANTH_CLASS(235, WheelJoint2D,               AnchoredJoint2D,            Concrete)
